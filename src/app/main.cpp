// Program entry of both vantrel (door profile) and vantrel-local (local profile).
#include "app/group_loop.h"

int main(int argc, char** argv) { runVantrel(argc, argv); }
