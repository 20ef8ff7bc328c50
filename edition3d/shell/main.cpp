// main.cpp -- prismat
#include "shell/entry.h"

int main() { return prismat::ProgramMain(); }
