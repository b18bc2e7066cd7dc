// Buffered line reader and writer for byte text (UTF-8 or ASCII). A UTF-8
// byte-order mark is skipped when reading and written when creating; UCS-2
// files are refused. Lines end at LF, CR or CR LF.
#pragma once

#include "common/vq7types.h"
#include "x/fileaccess.h"

typedef struct _textfile *TEXTFILEH;
typedef UINT (*TEXTREADFN)(TEXTFILEH tfh, char *buffer, UINT size);

struct _textfile {
    UINT8 mode;         // 0 idle, 1 reading, 2 writing
    UINT8 width;        // bytes per character unit
    FILEH fh;
    UINT64 fpos;        // file position of the buffer's unconsumed part
    UINT8 *buf;
    UINT bufsize;
    UINT bufpos;
    UINT bufrem;        // left to read, or free to fill
    TEXTREADFN readfn;
};

TEXTFILEH textfile_open(const char *filename, UINT buffersize);
// textfile_open on a file open for reading at its start; the handle is
// taken, closed with the text file or at once when it is refused.
TEXTFILEH textfile_openfh(FILEH fh, UINT buffersize);
TEXTFILEH textfile_create(const char *filename, UINT buffersize);
// 0 when a line was read (cut to size - 1 bytes), 1 at the end of the file.
UINT textfile_read(TEXTFILEH tfh, char *buffer, UINT size);
// Appends the text as it stands (no line end); 1 when it could not be written.
UINT textfile_write(TEXTFILEH tfh, const char *buffer);
void textfile_close(TEXTFILEH tfh);
