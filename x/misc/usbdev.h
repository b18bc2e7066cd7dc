// One USB device handle with control and bulk transfers (libusb 1.0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct libusb_context;
struct libusb_device_handle;

// What CUsbDev does with a device, so that a test can stand in for the bus.
class IUsbTransport {
public:
    virtual ~IUsbTransport() = default;
    // Opens device `index` of that vendor and product; *name: its product string.
    virtual bool Open(unsigned vid, unsigned pid, unsigned index, std::string *name) = 0;
    virtual void Close() = 0;
    // Bytes moved, or negative.
    virtual int Control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t *data,
                        uint16_t length) = 0;
    virtual int BulkOut(const uint8_t *data, int length) = 0;
    virtual int BulkIn(uint8_t *data, int length) = 0;
};

// Whether a product string names the wanted product.
bool usbdev_productmatches(const std::string &name, const char *product);

// Makes the transport of every CUsbDev constructed while it is set.
class IUsbTransportFactory {
public:
    virtual ~IUsbTransportFactory() = default;
    virtual std::unique_ptr<IUsbTransport> Make() = 0;
};

class CUsbDev {
public:
    CUsbDev();
    ~CUsbDev();
    CUsbDev(const CUsbDev &) = delete;
    CUsbDev &operator=(const CUsbDev &) = delete;

    // Device `index` among those of that vendor and product ID whose product
    // string holds `product` (letters and digits only, ignoring case): the
    // vendor ID is shared by many hobby devices.
    bool Open(unsigned vid, unsigned pid, unsigned index, const char *product);
    void Close();
    bool IsOpened() const;
    // The length when exactly that many bytes moved, else -1.
    int CtrlXfer(uint8_t type, uint8_t request, uint16_t value, uint16_t index, void *data, uint16_t length);
    // Bytes moved, or -1.
    int WriteBulk(const void *data, int length);
    int ReadBulk(void *data, int length);

    // Null: the real bus.
    static void SetTransportFactory(IUsbTransportFactory *factory);

private:
    libusb_context *m_ctx = nullptr;
    libusb_device_handle *m_handle = nullptr;
    uint8_t m_readEp = 0;
    uint8_t m_writeEp = 0;
    std::unique_ptr<IUsbTransport> m_fake;
    bool m_fakeOpen = false;
};
