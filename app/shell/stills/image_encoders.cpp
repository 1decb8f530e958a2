/*
 * Encodes RGBA pixels as the bytes of a PNG, JPEG, BMP, TIFF, GIF or TGA file, all in memory. Each
 * encoder gives its library a callback or a buffer that collects the output, and returns the
 * collected bytes or raises FormatError. Most callbacks simply append, but libtiff goes back to
 * fill in earlier parts, so its buffer also has a position. The pixels are read as four bytes
 * each, with no gap between rows.
 */
#include "image_encoders.h"

#include "app_errors.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gif_lib.h>
#include <png.h>
#include <stb/stb_image_write.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

namespace qrw::imageEncoders {

namespace {

constexpr int kPngCompressionLevel = 6;
constexpr int kJpegQuality = 100;
constexpr int kGifColours = 256;

QImage qtView(const RgbaImage& image)
{
    // The QImage wraps the caller's pixels without copying them, so they must outlive the view.
    // The row length is passed explicitly as width * 4 bytes.
    return QImage(image.pixels, static_cast<int>(image.width), static_cast<int>(image.height),
                  static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
}

std::vector<std::uint8_t> qtEncode(const RgbaImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's default in place, as bmp wants.
    if (quality >= 0) {
        writer.setQuality(quality);
    }
    if (!writer.write(qtView(image))) {
        throw FormatError(std::string("Cannot encode ") + format + ": " + writer.errorString().toStdString());
    }
    return {bytes.begin(), bytes.end()};
}

// libpng hands over its output piece by piece; the io pointer is the vector that png_set_write_fn
// was given.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// There is nothing to flush, since each piece is already in the vector.
void pngFlush(png_structp) {}

// libtiff writes through these into a growing buffer.
struct TiffBuffer {
    std::vector<std::uint8_t> bytes;
    // Where the next write lands. After a seek back it lies before the end of the bytes.
    toff_t position = 0;
};

// Gives no data, as the encoder opens its file for writing only.
tsize_t tiffRead(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

// Overwrites at the position and grows the buffer only when the write passes its end. With 100
// bytes held, 8 bytes written at 4 leave the size at 100, while 8 written at 96 make it 104.
tsize_t tiffWrite(thandle_t handle, tdata_t data, tsize_t size)
{
    auto* out = static_cast<TiffBuffer*>(handle);
    const std::size_t end = static_cast<std::size_t>(out->position) + static_cast<std::size_t>(size);
    if (out->bytes.size() < end) {
        out->bytes.resize(end);
    }
    std::memcpy(out->bytes.data() + out->position, data, static_cast<std::size_t>(size));
    out->position = end;
    return size;
}

// Moves the position alone. A seek past the end adds no bytes until the next write, whose resize
// fills the gap with zeros.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* out = static_cast<TiffBuffer*>(handle);
    switch (whence) {
    case SEEK_SET:
        out->position = offset;
        break;
    case SEEK_CUR:
        out->position += offset;
        break;
    case SEEK_END:
        out->position = out->bytes.size() + offset;
        break;
    default:
        break;
    }
    return out->position;
}

// The buffer is a local of the encoder, so there is nothing to release here.
int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffBuffer*>(handle)->bytes.size();
}

// giflib takes any result other than the length it passed as a failed write.
int gifWrite(GifFileType* file, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(file->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

void stbWrite(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> png(const RgbaImage& image)
{
    std::vector<std::uint8_t> out;
    // Without error handlers of its own, libpng falls back on its defaults, which end in the long
    // jump caught below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Either pointer may be null here, which libpng's destroy function accepts.
        png_destroy_write_struct(&png, &info);
        throw FormatError("Cannot encode PNG: libpng could not start");
    }
    // libpng reports its errors by a long jump back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw FormatError("Cannot encode PNG");
    }
    // From here on the calls can fail through the jump, so they must come after setjmp.
    png_set_write_fn(png, &out, &pngWrite, &pngFlush);
    png_set_compression_level(png, kPngCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // The row offset is worked out in std::size_t, because y * width * 4 may not fit in 32
        // bits.
        png_write_row(png, const_cast<png_bytep>(image.pixels + static_cast<std::size_t>(y) * image.width * 4));
    }
    // Writes the closing chunk, without which the file would be incomplete.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> jpeg(const RgbaImage& image)
{
    // Qt's writer offers no choice of chroma sampling and always halves it both
    // ways (2x2); stb keeps full chroma (1x1) above quality 90, so a 4:2:2 still
    // keeps the chroma it was captured with.
    std::vector<std::uint8_t> out;
    // stb reads four components a pixel and leaves out the alpha, which JPEG cannot hold.
    if (stbi_write_jpg_to_func(&stbWrite, &out, static_cast<int>(image.width), static_cast<int>(image.height), 4,
                               image.pixels, kJpegQuality)
        == 0) {
        throw FormatError("Cannot encode JPEG");
    }
    return out;
}

std::vector<std::uint8_t> bmp(const RgbaImage& image)
{
    return qtEncode(image, "bmp", -1);
}

std::vector<std::uint8_t> tiff(const RgbaImage& image)
{
    TiffBuffer buffer;
    // The name serves only libtiff's messages, as the data goes through the callbacks. The two
    // null pointers are the memory mapping functions, which writing does without.
    TIFF* file = TIFFClientOpen("export.tiff", "w", &buffer, &tiffRead, &tiffWrite, &tiffSeek, &tiffClose, &tiffSize,
                                nullptr, nullptr);
    if (file == nullptr) {
        throw FormatError("Cannot encode TIFF: libtiff could not start");
    }
    // The tags must be set before the first scanline is written, since libtiff fixes the layout
    // then.
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(file, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Marks the fourth sample as alpha that is not multiplied into the colours, so the pixels can
    // be stored as they come.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(file, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The default strip size depends on the bytes in a row, so width, samples and bits have to be
    // set first.
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(file, 0));
    bool ok = true;
    for (std::uint32_t y = 0; y < image.height && ok; ++y) {
        ok = TIFFWriteScanline(
                 file, const_cast<std::uint8_t*>(image.pixels + static_cast<std::size_t>(y) * image.width * 4), y, 0)
             == 1;
    }
    // Closing writes out what is still pending, including the directory, so it has to come before
    // the bytes are taken. It also frees the handle after a failed row.
    TIFFClose(file);
    if (!ok) {
        throw FormatError("Cannot encode TIFF");
    }
    // A plain return would copy a member of a local, so it is moved explicitly.
    return std::move(buffer.bytes);
}

std::vector<std::uint8_t> gif(const RgbaImage& image)
{
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    // The quantiser wants one plane per colour and gives one palette index per pixel. Alpha is not
    // carried over, so a transparent pixel comes out opaque in its stored colour.
    std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
    for (std::size_t i = 0; i < count; ++i) {
        red[i] = image.pixels[i * 4];
        green[i] = image.pixels[i * 4 + 1];
        blue[i] = image.pixels[i * 4 + 2];
    }
    int colours = kGifColours;
    std::vector<GifColorType> palette(kGifColours);
    if (GifQuantizeBuffer(static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), &colours, red.data(),
                          green.data(), blue.data(), indices.data(), palette.data())
        != GIF_OK) {
        throw FormatError("Cannot encode GIF: the quantiser failed");
    }
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, &gifWrite, &error);
    if (file == nullptr) {
        throw FormatError(std::string("Cannot encode GIF: ") + GifErrorString(error));
    }
    // giflib accepts only a power of two as the map size, so all 256 entries are passed even when
    // the image has fewer colours.
    ColorMapObject* map = GifMakeMapObject(kGifColours, palette.data());
    // The chain stops at the first failure, and the map and file are still released below.
    bool ok =
        map != nullptr
        && EGifPutScreenDesc(file, static_cast<int>(image.width), static_cast<int>(image.height), 8, 0, map) == GIF_OK
        && EGifPutImageDesc(file, 0, 0, static_cast<int>(image.width), static_cast<int>(image.height), false, nullptr)
               == GIF_OK;
    for (std::uint32_t y = 0; y < image.height && ok; ++y) {
        ok =
            EGifPutLine(file, indices.data() + static_cast<std::size_t>(y) * image.width, static_cast<int>(image.width))
            == GIF_OK;
    }
    GifFreeMapObject(map);
    // Closing writes the GIF trailer through gifWrite, so out is complete only after this call.
    const int closed = EGifCloseFile(file, &error);
    if (!ok || closed != GIF_OK) {
        throw FormatError(std::string("Cannot encode GIF: ") + GifErrorString(error));
    }
    return out;
}

std::vector<std::uint8_t> tga(const RgbaImage& image)
{
    std::vector<std::uint8_t> out;
    // Uncompressed: every reader takes it.
    stbi_write_tga_with_rle = 0;
    if (stbi_write_tga_to_func(&stbWrite, &out, static_cast<int>(image.width), static_cast<int>(image.height), 4,
                               image.pixels)
        == 0) {
        throw FormatError("Cannot encode TGA");
    }
    return out;
}

} // namespace qrw::imageEncoders
