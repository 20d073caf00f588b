// The title library is composed of the engine folders; CreateApp lives in the
// application shell. This unit only gives the shared library a source of its own.
