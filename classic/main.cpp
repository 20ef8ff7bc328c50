// main.cpp -- Kelvo
#include "classic/kelvo.h"

int main() { return kelvo::ProgramMain(); }
