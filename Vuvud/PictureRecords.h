// Plant pictures in the tables: a head row and the object rows of each
// picture in MIMICOBJ, the views of the controller types in ZRCOBJ.
// Database failures other than "not found" and "end" are shown
// (ShowDatabaseError) and answered as they came.
#pragma once

#include <string>
#include <vector>

#include "VuvudRecords.h"

class CZrcObject;

// Key 0 of an object row: picture id, row type 1, the object's key.
void ObjectKey(uint16_t pictureId, const APPLKEY* key, unsigned char out[48]);
// Two keys name the same placed object (the domain and subnet bytes aside).
bool SameObject(const APPLKEY& a, const APPLKEY& b);

// The object rows of a picture in key order (domain and subnet copied into
// each row's APPLKEY); 0 also when there are none.
short ReadObjectRows(uint16_t pictureId, std::vector<MIMICOBJ>& rows);
// The head row and the object rows.
short ReadPicture(uint16_t pictureId, MIMICOBJ& head, std::vector<MIMICOBJ>& rows);
// Every picture's head row in id order.
short ListPictures(std::vector<MIMICOBJ>& heads);
short ReadHead(uint16_t pictureId, MIMICOBJ& head);
// A picture by name within a family (0 field bus, 37 system manager); 4 when none.
short FindPictureByName(const char* name, uint8_t family, MIMICOBJ& head);
// The stored picture whose head has the name, title, version and picture file of `like`.
short FindSamePicture(const MIMICOBJ& like, MIMICOBJ& head);
// byReserved1 of the picture's first row; -1 when it has none.
int PictureFamily(uint16_t pictureId);
short FirstObjectRow(uint16_t pictureId, MIMICOBJ& row);
// One object row: read, then rewrite or delete the row last read.
short ReadObjectRow(uint16_t pictureId, const APPLKEY& key, MIMICOBJ& row);
short UpdateObjectRow(MIMICOBJ& row);
short DeleteObjectRow(uint16_t pictureId, const APPLKEY& key);
short InsertRow(MIMICOBJ& row);

// Stored pictures have the ids 1 to this.
constexpr uint16_t kLastPictureId = 1999;
// The smallest id 1..1999 no picture of the list uses; 0 when all are used.
uint16_t NewPictureId(const std::vector<uint16_t>& used);
// The forbidden characters of DATABASE.INI [SpecialCharacter] Character.
std::string ForbiddenNameCharacters();
// False (with the warning shown) when the name holds a forbidden character.
bool CheckPictureName(const char* name);

// The controller types (id, application) of a family, ordered by id and application.
struct ZrcType {
    std::string id, appl;
};
short ReadZrcTypes(uint8_t family, std::vector<ZrcType>& types);
// The views of one controller type's application.
short ReadObjectViews(const char* zrcId, const char* appl, std::vector<ZRCOBJ>& views);

// The objects of a picture into the picture object: each object row placed
// with its title and picture link, with the views of its type and
// application. The number of objects placed; < 0 on a database failure.
int PlacePictureObjects(uint16_t pictureId, CZrcObject& picture);
