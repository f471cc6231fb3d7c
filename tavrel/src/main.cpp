/*
 * Hands the command line to tavrel::run, whose result becomes the exit code.
 */
#include "app/run.h"

int main(int argc, char** argv) {
    return tavrel::run(argc, argv);
}
