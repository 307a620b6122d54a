// A program that keeps a test entry point, for the layer check's symbol scan.
void ProbeResetForTest() {}

int main() {
    ProbeResetForTest();
    return 0;
}
