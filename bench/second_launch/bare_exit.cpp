// The yardstick: a C++ program that starts with the C++ runtime loaded and exits.
int main() {
  return 0;
}
