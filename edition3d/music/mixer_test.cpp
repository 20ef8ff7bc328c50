// mixer_test.cpp
