# The top-level folders of our own C++ sources: the format check (format.sh) lays out every
# source in them, and the static checks (static-checks.sh) analyse every file of theirs that
# the builds compile and report findings in their headers. A new folder of sources is added
# here alone; tests/format_check_test.sh holds this list to the tree.
#   . scripts/source-folders.sh     (sets sourceFolders)
sourceFolders=(viewer cube_scene cube_field harness in_process picture_files tests bench tools fuzz sanitizer)
