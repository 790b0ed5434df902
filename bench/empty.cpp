// The smallest program built with the same compiler and flags as vantrel:
// its peak resident size is what loading any such program costs, the
// baseline the memory figure of the benchmark runner is compared with.
int main() { return 0; }
