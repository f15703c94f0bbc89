// Compiled, never run, by the layering tests: one header, seen as one
// layer's code sees the tree (its include view).
#include TV_HEADER
