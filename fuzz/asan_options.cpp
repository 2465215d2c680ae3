// AddressSanitizer's options for the fuzz build's executables. New memory comes filled with
// 0xff to its end (ASan fills the first 4 KiB with 0xbe), so that a decoder reading memory it
// never set reads the same in every run, and far off: Debian 12's JPEG decoder takes such
// memory for a Huffman table that a scan names but no segment defined.
extern "C" const char* __asan_default_options() { return "malloc_fill_byte=255:max_malloc_fill_size=1048576"; }
