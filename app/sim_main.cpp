// STUB: the headless runner.
int main() { return 0; }
