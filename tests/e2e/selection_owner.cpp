// Holds the X clipboard with the text given as its argument (with "-", the
// text on standard input, for texts longer than an argument may be), as
// another program does after a copy, until it is killed; prints "ready" once
// it does.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || glfwInit() == GLFW_FALSE) {
        return 2;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(16, 16, "selection owner", nullptr, nullptr);
    if (window == nullptr) {
        return 1;
    }
    std::string text = argv[1];
    if (text == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    glfwSetClipboardString(window, text.c_str());
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        glfwWaitEvents();  // answers the requests for the selection
    }
}
