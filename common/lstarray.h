// A growable list of fixed-size items kept in a chain of equal blocks.
// Item pointers stay valid until the list is cleared or destroyed.
#pragma once

#include "common/vq7types.h"

typedef struct _la *LISTARRAY;

struct _la {
    UINT maxitems;      // items a block can hold
    UINT listsize;      // item size, a multiple of 4
    UINT items;         // items stored in this block
    LISTARRAY laNext;
};

typedef BOOL (*LISTARRAYENUMCB)(void *item, void *arg);

LISTARRAY listarray_new(UINT listsize, UINT maxitems);
void *listarray_append(LISTARRAY la, const void *item);
UINT listarray_getitems(LISTARRAY la);
void *listarray_getitem(LISTARRAY la, UINT num);
UINT listarray_getpos(LISTARRAY la, const void *item);
void *listarray_enum(LISTARRAY la, LISTARRAYENUMCB cb, void *arg);
void listarray_clr(LISTARRAY la);
void listarray_destroy(LISTARRAY la);
