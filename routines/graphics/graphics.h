// Graphics primitives rasterised here and painted through the host's fill-rectangle and
// line routines.
#pragma once

extern "C" {
// An fc of -1 skips the fill and c equal to fc skips the outline, so both at -1 draw nothing.
long long int triangle(long long int* xx0, long long int* yy0, long long int* xx1,
                       long long int* yy1, long long int* xx2, long long int* yy2, long long int* c,
                       long long int* fc);
// Each array must hold numberoftriangles elements; no outline is drawn.
long long int triangles(long long int* numberoftriangles, long long int* xx0, long long int* yy0,
                        long long int* xx1, long long int* yy1, long long int* xx2,
                        long long int* yy2, long long int* col);
// With a fill, al = 3 draws rings 0, 1 and 2 in fc, then ring 3 in c.
long long int Ellipse(long long int* xml, long long int* yml, long long int* al, long long int* bl,
                      long long int* c, long long int* fc);
long long int bezier(long long int* xx0, long long int* yy0, long long int* xx1, long long int* yy1,
                     long long int* xx2, long long int* yy2, long long int* xx3, long long int* yy3,
                     long long int* colour);
long long int fbezier(float* x0, float* y0, float* x1, float* y1, float* x2, float* y2, float* x3,
                      float* y3, long long int* colour);
// max and min are outputs, reset to 0 and 1000 first; with ffc equal to bbc no shade is reported
// and they stay so.
long long int WideBlackLine(long long int* xx0, long long int* yy0, long long int* xx1,
                            long long int* yy1, long long int* wwd, long long int* ffc,
                            long long int* bbc, long long int* max, long long int* min);
}
