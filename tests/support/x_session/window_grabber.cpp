/*
 * Copies one fixed box of the screen into memory on demand, and writes such a copy out as a PNG.
 * The constructor sets up one image over one shared segment and has the X server attach to it;
 * grab() then has the server refill that segment and copies it into a Shot that owns its pixels,
 * so a later grab leaves earlier shots alone. The display must outlive the grabber, whose
 * destructor still talks to the server through it.
 */
#include "window_grabber.h"

#include <X11/Xutil.h>

#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <stdexcept>

namespace qrw::xsession {

WindowGrabber::WindowGrabber(Display* display, const WindowBox& box) : m_display(display), m_box(box)
{
    if (XShmQueryExtension(display) == 0) {
        throw std::runtime_error("the X server has no MIT-SHM extension");
    }
    const int screen = DefaultScreen(display);
    m_image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                              &m_info, static_cast<unsigned>(box.width), static_cast<unsigned>(box.height));
    // grab() copies four bytes per pixel, so no other pixel size will do. The image has no pixel
    // memory yet, so destroying it is the whole cleanup.
    if (m_image == nullptr || m_image->bits_per_pixel != 32) {
        if (m_image != nullptr) {
            XDestroyImage(m_image);
        }
        throw std::runtime_error("no 32-bit shared image");
    }
    m_info.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(m_image->bytes_per_line) * m_image->height, IPC_CREAT | 0600);
    if (m_info.shmid < 0) {
        XDestroyImage(m_image);
        throw std::runtime_error("shmget failed");
    }
    m_info.shmaddr = m_image->data = static_cast<char*>(shmat(m_info.shmid, nullptr, 0));
    m_info.readOnly = False;
    // Gone once both sides detach, also when the tool is killed.
    const bool attached = XShmAttach(display, &m_info) != 0;
    // Waits until the server has handled the attach, so that the segment is marked for removal
    // only afterwards.
    XSync(display, False);
    shmctl(m_info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        m_image->data = nullptr;
        XDestroyImage(m_image);
        shmdt(m_info.shmaddr);
        throw std::runtime_error("XShmAttach failed");
    }
}

WindowGrabber::~WindowGrabber()
{
    XShmDetach(m_display, &m_info);
    XSync(m_display, False);
    // The data is the shared segment, not the library's to free.
    m_image->data = nullptr;
    XDestroyImage(m_image);
    shmdt(m_info.shmaddr);
}

Shot WindowGrabber::grab()
{
    if (XShmGetImage(m_display, DefaultRootWindow(m_display), m_image, m_box.x, m_box.y, AllPlanes) == 0) {
        throw std::runtime_error("XShmGetImage failed");
    }
    Shot shot{m_box.width, m_box.height,
              std::vector<std::uint32_t>(static_cast<std::size_t>(m_box.width) * m_box.height)};
    // Row by row, as the image's rows are bytes_per_line apart and the shot's exactly width words:
    // at width 300, row 2 starts at word 600.
    for (int y = 0; y < m_box.height; ++y) {
        std::memcpy(shot.pixels.data() + static_cast<std::size_t>(y) * m_box.width,
                    m_image->data + static_cast<std::ptrdiff_t>(y) * m_image->bytes_per_line,
                    static_cast<std::size_t>(m_box.width) * 4);
    }
    return shot;
}

void savePng(const Shot& shot, const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(shot.width);
    image.height = static_cast<png_uint_32>(shot.height);
    // The words' bytes in memory, little-endian: blue, green, red, unused.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> opaque = shot.pixels;
    // Fills the alpha byte in the copy, leaving the caller's shot as it was: 0x00336699 becomes
    // 0xff336699.
    for (std::uint32_t& pixel : opaque) {
        pixel |= 0xff000000u;
    }
    if (png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace qrw::xsession
