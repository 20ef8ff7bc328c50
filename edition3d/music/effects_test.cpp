// effects_test.cpp
