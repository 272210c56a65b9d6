// Empty on purpose: the probe DLL consists of the rasterizer library linked whole.
