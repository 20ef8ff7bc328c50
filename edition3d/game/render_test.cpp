// render_test.cpp -- the play screen drawn for real and read back
