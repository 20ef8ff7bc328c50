// _objects_test.cpp
