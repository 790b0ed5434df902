// Program entry of both vantrel (door profile) and vantrel-local (local profile).
#include "startup/group_loop.h"

int main(int argc, char** argv) { return runVantrel(argc, argv); }
