// _other_test.cpp
