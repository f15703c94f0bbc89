// Compiled by the layering tests with one header of a layer, seen as one
// layer's code sees the tree.
#include TV_HEADER
