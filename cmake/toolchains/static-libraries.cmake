# After project() in a cross build: find only static libraries, so that the
# test programs link statically as the program does.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
