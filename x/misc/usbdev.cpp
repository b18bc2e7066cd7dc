// The USB device handle over libusb: the first bulk OUT and IN endpoints of
// interface 0, transfers with a one-second timeout.
#include "x/misc/usbdev.h"

#include <libusb.h>

#include <cctype>
#include <cstdio>

namespace {

IUsbTransportFactory *s_factory = nullptr;
constexpr unsigned TIMEOUT = 1000;

// Endpoints of the first alternate setting of interface 0.
bool endpoints(const libusb_config_descriptor *cfg, uint8_t *rd, uint8_t *wr)
{
    *rd = 0;
    *wr = 0;
    if (cfg->bNumInterfaces < 1 || cfg->interface[0].num_altsetting < 1) {
        return false;
    }
    const libusb_interface_descriptor &alt = cfg->interface[0].altsetting[0];
    for (int i = 0; i < alt.bNumEndpoints; i++) {
        const libusb_endpoint_descriptor &ep = alt.endpoint[i];
        if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK) {
            continue;
        }
        // Bit 7 of the address marks an IN endpoint. The first of each direction is kept; 0 means
        // none found yet.
        if (ep.bEndpointAddress & 0x80) {
            if (*rd == 0) {
                *rd = ep.bEndpointAddress;
            }
        } else if (*wr == 0) {
            *wr = ep.bEndpointAddress;
        }
    }
    return *rd != 0 && *wr != 0;
}

// Letters and digits, upper case.
std::string folded(const std::string &s)
{
    std::string f;
    for (char c : s) {
        if (std::isalnum((unsigned char)c)) {
            f += (char)std::toupper((unsigned char)c);
        }
    }
    return f;
}

}  // namespace

// Both strings are folded before the search, so "my chip" is found in "My-Chip v2" as MYCHIP
// within MYCHIPV2. A product without letters or digits folds to nothing and is refused, because an
// empty string would be found in every name. product must not be null.
bool usbdev_productmatches(const std::string &name, const char *product)
{
    const std::string want = folded(product);
    return !want.empty() && folded(name).find(want) != std::string::npos;
}

void CUsbDev::SetTransportFactory(IUsbTransportFactory *factory)
{
    s_factory = factory;
}

// Fixes the object's route for life: with a factory set, libusb is not initialised and the calls
// go to the transport it makes. A failed libusb_init leaves m_ctx null, which makes Open return
// false.
CUsbDev::CUsbDev()
{
    if (s_factory != nullptr) {
        m_fake = s_factory->Make();
        return;
    }
    if (libusb_init(&m_ctx) != 0) {
        std::printf("USB library init failed.");
        m_ctx = nullptr;
    }
}

CUsbDev::~CUsbDev()
{
    if (m_ctx != nullptr) {
        libusb_exit(m_ctx);
    }
}

bool CUsbDev::IsOpened() const
{
    return m_fake ? m_fakeOpen : m_handle != nullptr;
}

bool CUsbDev::Open(unsigned vid, unsigned pid, unsigned index, const char *product)
{
    if (m_fake) {
        std::string name;
        m_fakeOpen = m_fake->Open(vid, pid, index, &name);
        // The transport opens by IDs and index alone, so the name is checked afterwards and a
        // mismatch closes it again.
        if (m_fakeOpen && !usbdev_productmatches(name, product)) {
            m_fake->Close();
            m_fakeOpen = false;
        }
        return m_fakeOpen;
    }
    if (m_ctx == nullptr) {
        return false;
    }
    libusb_device **list = nullptr;
    const ssize_t n = libusb_get_device_list(m_ctx, &list);
    if (n < 0) {
        std::printf("Error: Couldn't get device list: %s\n", libusb_error_name((int)n));
        return false;
    }
    libusb_device *dev = nullptr;
    libusb_device_handle *h = nullptr;
    unsigned count = 0;
    int r;
    for (ssize_t i = 0; i < n; i++) {
        libusb_device_descriptor desc;
        r = libusb_get_device_descriptor(list[i], &desc);
        if (r < 0) {
            std::printf("Error: Couldn't get device descriptor: %s\n", libusb_error_name(r));
            continue;
        }
        if (desc.idVendor != vid || desc.idProduct != pid) {
            continue;
        }
        // The product string can only be read through an open handle, so each candidate is opened
        // first. An open failure ends the whole search instead of moving to the next device.
        if ((r = libusb_open(list[i], &h)) < 0) {
            std::printf("Error: Couldn't open device: %s\n", libusb_error_name(r));
            h = nullptr;
            break;
        }
        unsigned char name[256] = {};
        // An iProduct of 0 means the device has no product string; it then counts as no match.
        const int len = (desc.iProduct != 0)
                            ? libusb_get_string_descriptor_ascii(h, desc.iProduct, name, sizeof(name) - 1)
                            : 0;
        if (len <= 0 || !usbdev_productmatches(std::string(reinterpret_cast<char *>(name), (size_t)len), product)) {
            libusb_close(h);   // another device under the same IDs
            h = nullptr;
            continue;
        }
        // Counts only devices whose name matched. With index 1, the first match compares 0 and is
        // closed, the second compares 1 and keeps its handle open.
        if (count++ == index) {
            dev = list[i];
            break;
        }
        libusb_close(h);
        h = nullptr;
    }
    libusb_config_descriptor *cfg = nullptr;
    bool ok = false;
    // The order matters: the configuration must be set before an interface is claimed, and the
    // endpoints are read from the active one. The first failure skips the rest and leaves ok
    // false.
    if (dev == nullptr || h == nullptr) {
        // no such device
    } else if ((r = libusb_set_configuration(h, 1)) < 0) {
        std::printf("Error: Couldn't set configuration: %s\n", libusb_error_name(r));
    } else if ((r = libusb_get_active_config_descriptor(dev, &cfg)) < 0) {
        std::printf("Error: Couldn't get config descriptor: %s\n", libusb_error_name(r));
        cfg = nullptr;
    } else if (!endpoints(cfg, &m_readEp, &m_writeEp)) {
        std::printf("Error: no valid ep: read=0x%02x, write=%02x\n", m_readEp, m_writeEp);
    } else if ((r = libusb_claim_interface(h, 0)) < 0) {
        std::printf("Error: Couldn't claim interface: %s\n", libusb_error_name(r));
    } else {
        ok = true;
    }
    if (cfg != nullptr) {
        libusb_free_config_descriptor(cfg);
    }
    if (!ok && h != nullptr) {
        libusb_close(h);
        h = nullptr;
    }
    // Unreferences each listed device, so it has to follow the last use of dev; the open handle
    // holds its own reference.
    libusb_free_device_list(list, 1);
    m_handle = h;
    return ok;
}

void CUsbDev::Close()
{
    if (m_fake) {
        if (m_fakeOpen) {
            m_fake->Close();
            m_fakeOpen = false;
        }
        return;
    }
    if (m_handle != nullptr) {
        // The interface is released while the handle is still valid; the null set afterwards makes
        // a second Close do nothing.
        libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
        m_handle = nullptr;
    }
}

// A short transfer counts as failure: 4 bytes moved out of 8 gives -1. A request with length 0
// succeeds with 0, so success is any result of 0 or more.
int CUsbDev::CtrlXfer(uint8_t type, uint8_t request, uint16_t value, uint16_t index, void *data, uint16_t length)
{
    int r;
    if (m_fake) {
        r = m_fakeOpen ? m_fake->Control(type, request, value, index, static_cast<uint8_t *>(data), length) : -1;
    } else if (m_handle == nullptr) {
        return -1;
    } else {
        r = libusb_control_transfer(m_handle, type, request, value, index, static_cast<unsigned char *>(data), length,
                                    TIMEOUT);
    }
    return (r == (int)length) ? (int)length : -1;
}

int CUsbDev::WriteBulk(const void *data, int length)
{
    if (m_fake) {
        return m_fakeOpen ? m_fake->BulkOut(static_cast<const uint8_t *>(data), length) : -1;
    }
    if (m_handle == nullptr) {
        return -1;
    }
    int moved = 0;
    // libusb takes a non-const buffer for both directions; OUT does not write it
    const int r = libusb_bulk_transfer(m_handle, m_writeEp, const_cast<unsigned char *>(static_cast<const unsigned char *>(data)),
                                       length, &moved, TIMEOUT);
    // A timeout is a negative result too, so it gives -1 whatever moved holds; a transfer that
    // ends early without an error gives its smaller count.
    return (r < 0) ? -1 : moved;
}

int CUsbDev::ReadBulk(void *data, int length)
{
    if (m_fake) {
        return m_fakeOpen ? m_fake->BulkIn(static_cast<uint8_t *>(data), length) : -1;
    }
    if (m_handle == nullptr) {
        return -1;
    }
    int moved = 0;
    const int r = libusb_bulk_transfer(m_handle, m_readEp, static_cast<unsigned char *>(data), length, &moved, TIMEOUT);
    return (r < 0) ? -1 : moved;
}
