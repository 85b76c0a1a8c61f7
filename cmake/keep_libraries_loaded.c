/* Linked into sanitizer builds only. Libraries stay loaded until the process ends, so memory a
   system library keeps for its lifetime stays reachable at the exit-time leak check, and every
   report that remains names code that can be read. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
