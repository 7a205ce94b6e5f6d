// Holds the X clipboard with the text given as its argument, as another
// program does after a copy, until it is killed; prints "ready" once it does.
#include <GLFW/glfw3.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 || glfwInit() == GLFW_FALSE) {
        return 2;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(16, 16, "selection owner", nullptr, nullptr);
    if (window == nullptr) {
        return 1;
    }
    glfwSetClipboardString(window, argv[1]);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        glfwWaitEvents();  // answers the requests for the selection
    }
}
