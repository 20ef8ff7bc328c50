// glcontext_test.cpp -- pixel formats, contexts and the buffer swap on a real display
#include "platform/glcontext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/faults.h"
#include "platform/window.h"

namespace {

// Takes a 64 by 32 pixel window through the life of an OpenGL context. SetUp makes the window, its
// device context and a format request; the tests then follow the order the calls need: choose a
// format, set it, create a context, make it current, and at the end delete it. One test draws and
// reads pixels back, one sets the format repeatedly, and one makes the steps fail by fault
// switches.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

class GlContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "GlClass";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "GlClass", "gl", WS_POPUP, 0, 0, 64, 32, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    dc = GetDC(window);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
  }
  void TearDown() override {
    // The switches are shared by the whole process, and the last test ends with several on; left
    // set, RegisterClass or GetDC would fail in the next SetUp.
    platform::ClearFaults();
    platform::ResetWindowSystem();
  }
  HWND window = nullptr;
  HDC dc = nullptr;
  PIXELFORMATDESCRIPTOR pfd{};
};

TEST_F(GlContextTest, ContextDrawsAfterFormatIsSetAndMadeCurrent) {
  EXPECT_EQ(wglCreateContext(dc), nullptr) << "a context needs a pixel format first";
  int format = ChoosePixelFormat(dc, &pfd);
  ASSERT_GT(format, 0);
  ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
  PIXELFORMATDESCRIPTOR got{};
  DescribePixelFormat(dc, format, sizeof got, &got);
  EXPECT_TRUE(got.dwFlags & PFD_DOUBLEBUFFER);
  EXPECT_GE(got.cDepthBits, 16);

  HGLRC rc = wglCreateContext(dc);
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), nullptr) << "creating does not make current";
  ASSERT_TRUE(wglMakeCurrent(dc, rc));
  EXPECT_EQ(wglGetCurrentContext(), rc);

  // Immediate mode and display lists, as the games use them.
  glViewport(0, 0, 64, 32);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  GLuint list = glGenLists(1);
  // GL_COMPILE only records the commands; nothing is drawn until glCallList runs the list.
  glNewList(list, GL_COMPILE);
  // With the matrices at their initial identity, x from -1 to 0 is the left half of the window,
  // columns 0 to 31. Column 10 therefore turns red and column 50 keeps the black clear colour.
  glBegin(GL_QUADS);
  glColor3f(1, 0, 0);
  glVertex2f(-1, -1);
  glVertex2f(0, -1);
  glVertex2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  glEndList();
  glCallList(list);
  GLubyte left[4], right[4];
  // The drawing is still in the back buffer, and a swap leaves that buffer's contents undefined,
  // so both pixels are read before SwapBuffers.
  glReadBuffer(GL_BACK);
  glReadPixels(10, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
  glReadPixels(50, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(SwapBuffers(dc));

  EXPECT_TRUE(wglMakeCurrent(dc, nullptr));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(wglDeleteContext(rc));
}

TEST_F(GlContextTest, FormatIsSetOncePerWindow) {
  int format = ChoosePixelFormat(dc, &pfd);
  ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
  // Repeating the format already set succeeds; a different index is refused.
  EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
  EXPECT_FALSE(SetPixelFormat(dc, format + 1, &pfd));
}

TEST_F(GlContextTest, EveryCheckedStepCanBeMadeToFail) {
  using platform::Fault;
  platform::SetFault(Fault::ChoosePixelFormat);
  EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
  // Where a later step needs the result, the fault is cleared and the same call repeated for real,
  // here to get the format index.
  platform::ClearFaults();
  int format = ChoosePixelFormat(dc, &pfd);
  platform::SetFault(Fault::SetPixelFormat);
  EXPECT_FALSE(SetPixelFormat(dc, format, &pfd));
  platform::ClearFaults();
  ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
  platform::SetFault(Fault::CreateContext);
  EXPECT_EQ(wglCreateContext(dc), nullptr);
  platform::ClearFaults();
  HGLRC rc = wglCreateContext(dc);
  platform::SetFault(Fault::MakeCurrent);
  EXPECT_FALSE(wglMakeCurrent(dc, rc));
  platform::ClearFaults();
  ASSERT_TRUE(wglMakeCurrent(dc, rc));
  platform::SetFault(Fault::ReleaseContext);
  EXPECT_FALSE(wglMakeCurrent(dc, nullptr));
  platform::SetFault(Fault::DeleteContext);
  EXPECT_FALSE(wglDeleteContext(rc));
  platform::ClearFaults();
  // No release has succeeded since the context was made current, and deleting it is still expected
  // to work.
  EXPECT_TRUE(wglDeleteContext(rc));
  // From here on the switches add up without being cleared, since each one concerns a different
  // call and no later step needs an earlier one to succeed.
  platform::SetFault(Fault::ReleaseDC);
  EXPECT_EQ(ReleaseDC(window, dc), 0);
  platform::SetFault(Fault::GetDC);
  EXPECT_EQ(GetDC(window), nullptr);
  platform::SetFault(Fault::DestroyWindow);
  EXPECT_FALSE(DestroyWindow(window));
  platform::SetFault(Fault::UnregisterClass);
  EXPECT_FALSE(UnregisterClassA("GlClass", nullptr));
  platform::SetFault(Fault::RegisterClass);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "Other";
  EXPECT_EQ(RegisterClassA(&wc), 0);
}

}  // namespace
