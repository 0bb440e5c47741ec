// The link check of a layer: this program is the layer's whole library and the layers it may
// use, nothing else, so a layer whose code needs another one fails to link.
int main() {
    return 0;
}
