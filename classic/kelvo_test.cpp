// kelvo_test.cpp
