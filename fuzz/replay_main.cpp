// The seed replay in the fuzz build, where stb_image is compiled from its header under the
// sanitizers as the fuzz target has it: make fuzz runs it before the fuzzer.
//   replay_fuzz_seeds CORPUS VERDICTS
#include "seed_replay.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cout << "usage: replay_fuzz_seeds CORPUS VERDICTS\n";
        return 2;
    }
    return replaySeeds(argv[1], argv[2], std::cout) == 0 ? 0 : 1;
}
