// Program entry: hands the command line to the start-up sequence.
int VexoMain(int argc, char** argv);

int main(int argc, char** argv) { return VexoMain(argc, argv); }
