#pragma once

// The test by which the page recognises the camera's capture device and its
// speaker: the number after the first "vid_" (case-sensitive) is the camera's
// vendor number, and the path also holds a "pid_" (whose number is not compared).
// path is an 8-bit string within a buffer of size bytes. 0 on a match, -1 otherwise.
int matchVendorPath(const char *path, int size, int vid);

// Copies a path into a zero-terminated buffer of 256 bytes, cut to 255 bytes.
struct PathBuffer {
    explicit PathBuffer(const char *data, int length);
    char bytes[256];
};
