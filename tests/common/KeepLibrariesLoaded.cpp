// Linked into every program of the AddressSanitizer build: libraries opened at run time (the
// OpenGL driver and its LLVM, the ODBC driver, Qt's plugins) stay loaded to the end. The leak
// check runs at exit; a library unloaded before then takes with it the globals that still
// point at its blocks, and the names of its frames, so those blocks would show up as leaks
// allocated from "<unknown module>", which no suppression can name.
extern "C" int dlclose(void *pHandle)
{
    (void)pHandle;
    return 0;
}
