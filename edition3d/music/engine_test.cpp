// engine_test.cpp
