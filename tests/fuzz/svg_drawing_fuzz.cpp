// Fuzz target: arbitrary bytes as a drawing, bounded and then drawn on a small canvas. A
// drawing either is refused or comes out at the covering size; nothing it names is opened
// (the scratch folder holds a FIFO a reference to which would hang the run).

#include <QBuffer>
#include <QGuiApplication>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "render/svg_drawing.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    ::mkfifo((quillhaven::fuzz::scratchFolder() / "pipe").c_str(), 0600);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillhaven;
    const DrawingBounds bounds{1 << 20, 1 << 20, 1 << 22, 1024};
    QBuffer file;
    file.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    file.open(QIODevice::ReadOnly);
    const Result<QByteArray, PictureProblem::Kind> text = boundedDrawing(file, bounds);
    if (!text.succeeded()) {
        return 0;
    }
    const Result<QImage, PictureProblem::Kind> drawn =
        drawBoundedDrawing(text.value(), QSize(40, 30), bounds);
    if (drawn.succeeded() &&
        (drawn.value().width() < 40 || drawn.value().height() < 30 ||
         (drawn.value().width() > 40 && drawn.value().height() > 30))) {
        fuzz::fail("the drawing does not just cover the canvas");
    }
    return 0;
}
