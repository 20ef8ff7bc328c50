// _ogl_test.cpp
