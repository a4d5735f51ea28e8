// A module that exports something, but not the program's entry.

extern "C" __attribute__((visibility("default"))) int not_the_entry() {
  return 0;
}
