/* A shared library without the bitmap library's functions. */
int other_library_answer(void)
{
    return 42;
}
