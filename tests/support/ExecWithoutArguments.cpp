// Starts a program with an empty argument list, as a careless or hostile parent process can:
// not even the program's own path. Usage: exec_without_arguments PROGRAM
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: exec_without_arguments PROGRAM\n");
        return 127;
    }
    char* none[] = {nullptr};
    ::execve(argv[1], none, environ);
    std::perror("execve");
    return 127;
}
