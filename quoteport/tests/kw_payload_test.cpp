/*
 * Checks how KW_ParsePayload turns one text message, with fields separated by bars, into a
 * TickRecord, and which fault it reports for a broken one. The tests start from one good message
 * and swap single fields through WithField, then compare numbers bit for bit with strtod. The last
 * test builds the expected record bytes on its own from random fields, so it depends on the
 * record's exact layout as well as on the parser.
 */
#include "quoteport/kw_payload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace quoteport {
namespace {

// The 21 fields of one good message, with the value each puts into the tick.
const std::string kGood = "rb1710|SHFE|1502762400.5|3500|12000|88000|3499|10|3501|12|3480|3490|3470|0|"
                          "3300|3700|87000|4.2e10|3491|3510|3470";

std::string WithField(int index, const std::string& value) {
    std::string payload;
    std::size_t begin = 0;
    // Copies the good message field by field and puts `value` in place of field `index`, counted
    // from 0: WithField(3, "abc") starts with rb1710|SHFE|1502762400.5|abc|12000.
    for (int i = 0; i < kPayloadFields; ++i) {
        std::size_t bar = kGood.find('|', begin);
        // The last field has no bar after it and runs to the end of the string.
        std::string field = kGood.substr(begin, bar == std::string::npos ? std::string::npos : bar - begin);
        payload += (i ? "|" : "") + (i == index ? value : field);
        begin = bar + 1;
    }
    return payload;
}

TEST(KwPayloadTest, GoodPayloadFillsTheRecordByTheTable) {
    TickRecord tick;
    ASSERT_EQ(KW_ParsePayload(kGood, tick), PayloadFault::kNone);
    // No field of the message feeds filterType, so it has to come out as zero. The unary plus here
    // and below passes a copy: gtest takes its arguments by reference, and the record's doubles
    // lie at unaligned offsets such as 21.
    EXPECT_EQ(+tick.filterType, 0);
    EXPECT_EQ(TickRecord_Text(tick.code), "rb1710");
    EXPECT_EQ(TickRecord_Text(tick.exchange), "SHFE");
    EXPECT_DOUBLE_EQ(+tick.time, 1502762400.5);
    EXPECT_EQ(+tick.last, 3500);
    EXPECT_EQ(+tick.volume, 12000);
    EXPECT_EQ(+tick.openInterest, 88000);
    EXPECT_EQ(+tick.bidPrice[0], 3499);
    EXPECT_EQ(+tick.bidVolume[0], 10);
    EXPECT_EQ(+tick.askPrice[0], 3501);
    EXPECT_EQ(+tick.askVolume[0], 12);
    EXPECT_EQ(+tick.preClose, 3480);
    EXPECT_EQ(+tick.openPrice, 3490);
    EXPECT_EQ(+tick.preSettlement, 3470);
    EXPECT_EQ(+tick.settlement, 0);
    EXPECT_EQ(+tick.lowerLimit, 3300);
    EXPECT_EQ(+tick.upperLimit, 3700);
    EXPECT_EQ(+tick.preOpenInterest, 87000);
    EXPECT_EQ(+tick.turnover, 4.2e10);
    // This is the 19th field, 3491, while openPrice takes the 12th, 3490. The differing values
    // would show up a swap of the two.
    EXPECT_EQ(+tick.open, 3491);
    EXPECT_EQ(+tick.high, 3510);
    EXPECT_EQ(+tick.low, 3470);
    // The message carries one bid and one ask level, so the other nine must be zero.
    for (int level = 1; level < 10; ++level) {
        EXPECT_EQ(+tick.bidPrice[level], 0);
        EXPECT_EQ(+tick.askVolume[level], 0);
    }
}

TEST(KwPayloadTest, TableOfGoodAndBrokenPayloads) {
    struct Case {
        const char* what;
        std::string payload;
        PayloadFault fault;
    };
    // The cases sit on the edges of the rules. 21 fields are needed and more are ignored, while an
    // empty number is allowed but an empty code is not. "nan" and "inf" are refused although
    // strtod reads them, and 3000000000 is above the 32-bit limit of 2147483647.
    const Case cases[] = {
        {"22 fields (trailing separator)", kGood + "|", PayloadFault::kNone},
        {"fields after the 21st ignored", kGood + "|x|y", PayloadFault::kNone},
        {"empty number field", WithField(5, ""), PayloadFault::kNone},
        {"blanks around a number", WithField(3, " 3500 "), PayloadFault::kNone},
        {"fraction in the integer field", WithField(16, "1234.9"), PayloadFault::kNone},
        {"20 fields", kGood.substr(0, kGood.rfind('|')), PayloadFault::kTooFewFields},
        {"empty payload", "", PayloadFault::kTooFewFields},
        {"text in a price", WithField(3, "abc"), PayloadFault::kNotANumber},
        {"number with trailing junk", WithField(4, "12000x"), PayloadFault::kNotANumber},
        {"not a number", WithField(6, "nan"), PayloadFault::kNotANumber},
        {"infinite", WithField(17, "inf"), PayloadFault::kNotANumber},
        {"integer out of range", WithField(16, "3000000000"), PayloadFault::kNotANumber},
        {"no code", WithField(0, ""), PayloadFault::kNoCode},
        {"code of ten characters", WithField(0, "rb17100000"), PayloadFault::kCodeTooLong},
        {"exchange of ten characters", WithField(1, "SHFESHFESH"), PayloadFault::kExchangeTooLong},
    };
    TickRecord reference;
    ASSERT_EQ(KW_ParsePayload(kGood, reference), PayloadFault::kNone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TickRecord tick;
        EXPECT_EQ(KW_ParsePayload(c.payload, tick), c.fault) << KW_PayloadFaultText(c.fault);
    }

    TickRecord trailing;
    ASSERT_EQ(KW_ParsePayload(kGood + "|", trailing), PayloadFault::kNone);
    // Comparing raw bytes covers the whole record, including fields that no single check names.
    EXPECT_EQ(std::memcmp(&trailing, &reference, sizeof(TickRecord)), 0);
    TickRecord emptyInterest;
    ASSERT_EQ(KW_ParsePayload(WithField(5, ""), emptyInterest), PayloadFault::kNone);
    EXPECT_EQ(+emptyInterest.openInterest, 0);
    TickRecord fraction;
    ASSERT_EQ(KW_ParsePayload(WithField(16, "1234.9"), fraction), PayloadFault::kNone);
    // The fraction is cut off, not rounded: 1234.9 gives 1234.
    EXPECT_EQ(+fraction.preOpenInterest, 1234);
    // Nine characters is the longest code that fits: the code starts at byte 1 and the exchange at
    // byte 11, which leaves ten bytes including the closing zero.
    TickRecord nine;
    EXPECT_EQ(KW_ParsePayload(WithField(0, "rb1710000"), nine), PayloadFault::kNone);
    EXPECT_EQ(TickRecord_Text(nine.code), "rb1710000");
}

TEST(KwPayloadTest, NumbersReadAsTheCLibraryReadsThem) {
    // Plain decimals take a shorter road than exponents and long digit strings: both must give
    // the very double strtod gives, sign of zero included.
    const char* const fields[] = {"0.1",   "3500.2",           "1502762400.5",     "123456789012345",
                                  "0.000000000000001", "999999999999.999", "1234567890123456",
                                  "9007199254740993",  "-0",               "-.5",
                                  "1.",    "007.50",           "4.2e10",           "-3.25E-2",
                                  "+7.75", " 12.25 "};
    // 9007199254740993 is 2^53 + 1, which no double can hold, so both readings must round it to
    // 9007199254740992.
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        TickRecord tick;
        ASSERT_EQ(KW_ParsePayload(WithField(3, field), tick), PayloadFault::kNone);
        const double expected = std::strtod(field, nullptr);
        const double got = tick.last;
        // Compares bytes because == takes -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " vs " << expected;
    }
    // These either have no digit at all or leave characters over after a valid start, as "1.2.3"
    // does after "1.2".
    for (const char* broken : {".", "-", "1.2.3", "--1", "++1", "1-"}) {
        TickRecord tick;
        EXPECT_EQ(KW_ParsePayload(WithField(3, broken), tick), PayloadFault::kNotANumber) << broken;
    }
}

// Random payloads whose numbers take every form the quote server may send (empty, plain with
// up to 17 digits, signed, with exponents or blanks), each field read by strtod as the second,
// simple implementation and laid into the record's bytes by the record's table: the whole record
// must come out byte for byte as built from those.
TEST(KwPayloadTest, RandomPayloadsGiveTheRecordThatStrtodGives) {
    // The fixed seed yields the same payloads on each run, so a failure can be repeated.
    std::mt19937 random(20240410);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const auto number = [&]() -> std::string {
        // Forms 0 to 4 get a decimal point, 5 is empty, 6 is negative, 7 has an exponent from -10
        // to 9, 8 has blanks around it and 9 is left as plain digits.
        const int form = static_cast<int>(random() % 10);
        std::string text = digits(1 + static_cast<int>(random() % 17));
        // The point goes before one of the digits, never after the last: "1234" can become
        // anything from ".1234" to "123.4".
        if (form < 5 && text.size() > 1)
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(random() % text.size()), '.');
        if (form == 5) return "";
        if (form == 6) return "-" + text;
        if (form == 7) return text + "e" + std::to_string(static_cast<int>(random() % 20) - 10);
        if (form == 8) return " " + text + "\t";
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string fields[kPayloadFields];
        fields[0] = std::string("c").append(std::to_string(round % 1000));
        // Even rounds leave the exchange empty, which is valid, unlike an empty code.
        fields[1] = round % 2 ? "SHFE" : "";
        for (int i = 2; i < kPayloadFields; ++i)
            fields[i] = number();
        // Replaces the random number, which with up to 17 digits could overflow the 32-bit field
        // and be refused. Values stay below 2000000, and two rounds in three add a fraction to be
        // cut off.
        fields[16] = std::to_string(static_cast<int>(random() % 2000000)) + (round % 3 ? ".75" : "");
        std::string payload = fields[0];
        for (int i = 1; i < kPayloadFields; ++i)
            payload += "|" + fields[i];
        if (round % 5 == 0) payload += "|extra";

        // Where each field lies in the record's 457 bytes (field 16 is the one 32-bit integer).
        static constexpr int kOffsets[kPayloadFields] = {
            0, 0, 21, 37, 61, 69, 77, 157, 237, 317, 397, 405, 413, 421, 429, 437, 445, 449, 29, 45, 53};
        // Starting from zeros supplies the first byte, the ends of both texts and levels 2 to 10
        // of the book. Each book array takes 80 bytes, as from 77 to 157, and only its first
        // double is filled below.
        unsigned char expected[sizeof(TickRecord)] = {};
        std::memcpy(expected + 1, fields[0].data(), fields[0].size());
        std::memcpy(expected + 11, fields[1].data(), fields[1].size());
        // Starts at 2 because the two texts are already in place; their zero entries in kOffsets
        // are not used.
        for (int i = 2; i < kPayloadFields; ++i) {
            const double value = std::strtod(fields[i].c_str(), nullptr); // "" and blanks as strtod
            if (i == 16) {
                const auto whole = static_cast<std::int32_t>(value);
                std::memcpy(expected + kOffsets[i], &whole, sizeof whole);
            } else {
                std::memcpy(expected + kOffsets[i], &value, sizeof value);
            }
        }

        TickRecord tick;
        std::memset(&tick, 0xab, sizeof tick); // nothing of an earlier record may show through
        // A fatal check stops at the first bad payload and prints it, instead of reporting up to
        // 3000 failures.
        ASSERT_EQ(KW_ParsePayload(payload, tick), PayloadFault::kNone) << payload;
        ASSERT_EQ(std::memcmp(&tick, expected, sizeof tick), 0) << payload;
    }
}

} // namespace
} // namespace quoteport
