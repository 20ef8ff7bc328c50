// main.cpp -- xm2wav [--seconds N] INPUT.xm OUTPUT.wav
#include "xm2wav/xm2wav.h"

int main(int argc, char** argv) { return prismat::xm2wav::Main(argc, argv); }
