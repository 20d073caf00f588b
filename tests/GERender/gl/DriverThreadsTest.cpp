// The test binary's GL context leaves the process with its one thread: a
// driver thread still alive at exit (a rasterizer, the shader cache's
// writer) is what the leak check's stop-the-world scan can crash on.
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>
#include <dirent.h>
#include <gtest/gtest.h>

namespace {

int threadsOfThisProcess() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (dirent* e = ::readdir(tasks))
    if (e->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count;
}

class DriverThreads : public sbtest::RenderTest {};

TEST_F(DriverThreads, NoneAfterTheContextHasDrawnAFrame) {
  // A drawn triangle makes the driver compile its fixed-function shaders,
  // which a shader cache would write from a thread of its own.
  const GLfloat corners[] = {0, 0, 1, 0, 0, 1};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, corners);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisableClientState(GL_VERTEX_ARRAY);
  glFinish();
  EXPECT_EQ(threadsOfThisProcess(), 1);
}

}  // namespace
