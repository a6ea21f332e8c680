#pragma once

// Runs the command line for the process's arguments (no window, no display
// needed) and returns the exit code. Ctrl+C stops the running command's
// waits without further questions.
namespace cli
{
int main(int argc, char *argv[]);
}
