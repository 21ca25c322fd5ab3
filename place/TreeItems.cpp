/*
 * Reads and writes tree item positions: a stored float position truncated to integers, a host
 * object's position taken from the host's model when one answers, and the sorting position, which
 * uses the host's last recorded answers instead of calling it. Constructors fill each class's
 * union words.
 */
#include "place/TreeItems.h"

#include "place/HostObjectHooks.h"
#include "place/RegionRecords.h"

void KScenePoint::GetPosition(int32_t* outX, int32_t* outY) {
    const KIntPoint p = StoredPosition();
    if (outX) *outX = p.x;
    if (outY) *outY = p.y;
}

void KScenePoint::SetPosition(int32_t newX, int32_t newY) {
    // Integers beyond float precision (above 2^24) are stored rounded.
    x = float(newX);
    y = float(newY);
}

KIntPoint KScenePoint::StoredPosition() const { return KIntPoint{TruncateToInt32(x), TruncateToInt32(y)}; }

KIntPoint KScenePoint::TreePosition() const {
    if (IsHostObject()) {
        const auto* object = static_cast<const KSceneObject*>(this);
        // Uses the recorded answer only after the place has asked; before that, the stored
        // position.
        if (object->answers.asked) return object->answers.position;
    }
    return StoredPosition();
}

// Only a fragment's record slot holds a pointer; a host object's slot holds z, so it must not be
// read as a record.
uint32_t KScenePoint::RecordFlags() const { return kind == kItemRegionFragment && record ? record->flags : 0; }

KSceneObject::KSceneObject() {
    kind = kItemHostObject;
    host = HostWords{-1, 0};
    owner = OwnerWords{nullptr, nullptr};
    previous = nullptr;
    z = 0;
}

void KSceneObject::GetPosition(int32_t* outX, int32_t* outY) {
    KIntPoint p;
    // Falls back to the stored position when HostModelPosition finds no model.
    if (!HostModelPosition(*this, &p)) p = StoredPosition();
    if (outX) *outX = p.x;
    if (outY) *outY = p.y;
}

KTreePoint::KTreePoint() {
    end = EndWords{0, 0};
    key = KeyWords{0, 0};
    piece = PieceWords{0, 0, 0};
    record = nullptr;
}
