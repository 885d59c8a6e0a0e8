/*
 * Holds the fixed word lists that made-up listings and categories are put together from. Each
 * public function owns one list, built on the first call and handed out by const reference, so
 * callers share one copy and may keep the reference until the program exits. Entries have no
 * number of their own, so a caller that picks by position gets other words once an entry is
 * inserted, removed or moved, even with the same seed.
 */
#include "Vocabulary.h"

namespace quorvel::service {

namespace {
// Turns string literals into a QStringList, so the tables below need no QStringLiteral around each
// word. The pointers are read only during the call, and each QString owns its text. The bytes are
// taken as UTF-8, so an accented name needs the source compiled as UTF-8.
QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list)
        out.append(QString::fromUtf8(w));
    return out;
}
} // namespace

// Brands belong to a family and not to one of its products: nothing in the table keeps Nokia from
// standing beside Power Banks. Products can repeat between families, as Memory Cards does under
// Cameras & Photo and under Video Games & Consoles, so a product name alone does not tell its
// department.
const QList<ProductFamily>& productFamilies()
{
    // The number in each row is for one unit in US dollars, before lot size and currency: 50 units
    // at 2.5 are 125 dollars, or 98.75 pounds at the rate of 0.79 in the site table. The flag
    // after it is true just for eBay Motors, whose department has the same name as site 100.
    static const QList<ProductFamily> families = {
        {QStringLiteral("Cell Phones & Accessories"),
         words({"Phone Cases", "Screen Protectors", "USB Charging Cables", "Car Chargers", "Wireless Earbuds",
                "Power Banks", "Phone Holders", "Smartphones", "Bluetooth Headsets", "Battery Packs"}),
         words({"Apple iPhone", "Samsung Galaxy", "Motorola", "Nokia", "LG", "Anker", "Sony Xperia", "Generic"}), 2.5,
         false},
        {QStringLiteral("Consumer Electronics"),
         words({"iPod Nano", "MP3 Players", "Headphones", "Bluetooth Speakers", "Remote Controls", "HDMI Cables",
                "Smart Watches", "Game Controllers", "Portable Radios", "Digital Photo Frames"}),
         words({"Apple", "Sony", "JBL", "Philips", "Panasonic", "Sharp", "Toshiba", "Pioneer"}), 9.0, false},
        {QStringLiteral("Cameras & Photo"),
         words({"Digital Cameras", "Camera Lenses", "Memory Cards", "Camera Bags", "Tripods", "Film Cameras",
                "Lens Caps", "Camera Batteries"}),
         words({"Canon", "Nikon", "Olympus", "Fujifilm", "Kodak", "Pentax", "Minolta"}), 14.0, false},
        {QStringLiteral("Clothing, Shoes & Accessories"),
         words({"T-Shirts", "Jeans", "Sneakers", "Baseball Caps", "Sunglasses", "Handbags", "Socks", "Scarves",
                "Hoodies", "Leather Belts"}),
         words({"Nike", "Adidas", "Levi's", "Hanes", "Gildan", "Ray-Ban", "Coach", "Under Armour", "Puma"}), 4.0,
         false},
        {QStringLiteral("Jewelry & Watches"),
         words({"Sterling Silver Rings", "Necklaces", "Earrings", "Bracelets", "Wrist Watches", "Charms", "Loose Beads",
                "Pendants"}),
         words({"Pandora", "Fossil", "Casio", "Swarovski", "Timex", "Vintage", "Seiko"}), 3.0, false},
        {QStringLiteral("Toys & Hobbies"),
         words({"Action Figures", "Die-Cast Cars", "Building Blocks", "Plush Toys", "Trading Cards", "Board Games",
                "Fidget Spinners", "Dolls", "Model Trains", "Puzzles"}),
         words({"Hot Wheels", "LEGO", "Barbie", "Pokemon", "Matchbox", "Hasbro", "Mattel", "Star Wars"}), 3.5, false},
        {QStringLiteral("Health & Beauty"),
         words({"Lipstick", "Nail Polish", "Perfume Samples", "Makeup Brushes", "Hair Clips", "Face Masks",
                "Body Lotion", "Eye Shadow Palettes"}),
         words({"Maybelline", "L'Oreal", "Revlon", "OPI", "NYX", "Covergirl", "Essie"}), 2.0, false},
        {QStringLiteral("Home & Garden"),
         words({"Kitchen Utensils", "Scented Candles", "LED Light Bulbs", "Picture Frames", "Garden Tools",
                "Bath Towels", "Storage Bins", "Coffee Mugs", "Throw Pillows"}),
         words({"Pyrex", "Yankee Candle", "Philips", "Corelle", "Rubbermaid", "OXO", "Martha Stewart"}), 5.0, false},
        {QStringLiteral("Computers & Networking"),
         words({"USB Flash Drives", "Laptop Chargers", "Computer Mice", "Keyboards", "RAM Memory", "Hard Drives",
                "Network Cables", "Laptops", "Graphics Cards", "Wireless Routers"}),
         words({"SanDisk", "Kingston", "Logitech", "Dell", "HP", "Lenovo", "Seagate", "Netgear", "Cisco"}), 8.0, false},
        {QStringLiteral("Books"),
         words({"Paperback Books", "Children's Books", "Comic Books", "Cookbooks", "Textbooks", "Magazines",
                "Hardcover Novels"}),
         words({"Penguin", "Marvel", "DC Comics", "Scholastic", "Harlequin", "Dr. Seuss"}), 1.5, false},
        {QStringLiteral("Video Games & Consoles"),
         words({"Video Games", "Game Cartridges", "Controllers", "Handheld Consoles", "Memory Cards", "Game Discs"}),
         words({"Nintendo", "PlayStation", "Xbox", "Sega", "Game Boy", "Atari"}), 6.0, false},
        {QStringLiteral("DVDs & Movies"),
         words({"DVD Movies", "Blu-ray Discs", "TV Series Box Sets", "VHS Tapes", "Anime DVDs"}),
         words({"Disney", "Pixar", "Warner Bros", "Universal", "Criterion"}), 1.2, false},
        {QStringLiteral("Sporting Goods"),
         words({"Golf Balls", "Fishing Lures", "Yoga Mats", "Resistance Bands", "Tennis Balls", "Bike Lights",
                "Water Bottles"}),
         words({"Titleist", "Callaway", "Rapala", "Wilson", "Spalding", "Coleman", "Everlast"}), 2.2, false},
        {QStringLiteral("eBay Motors"),
         words({"Brake Pads", "Spark Plugs", "Oil Filters", "Wiper Blades", "LED Headlight Bulbs", "Floor Mats",
                "Car Emblems", "Air Fresheners", "Tire Valve Caps"}),
         words({"Bosch", "NGK", "Fram", "Denso", "ACDelco", "Motorcraft", "Mopar", "Champion"}), 6.5, true},
    };
    return families;
}

// These departments have no brands and no unit price, so they give categories but not enough to
// make a lot from. None of the 16 names is also a department in productFamilies, which keeps the
// names distinct when both lists feed one tree; a new one should keep to that. Names below a
// department may repeat: Trading Cards is here and under Toys & Hobbies.
const QList<QPair<QString, QStringList>>& otherDepartments()
{
    static const QList<QPair<QString, QStringList>> departments = {
        {QStringLiteral("Antiques"),
         words({"Asian Antiques", "Furniture", "Silver", "Maps, Atlases & Globes", "Primitives", "Textiles & Linens"})},
        {QStringLiteral("Art"), words({"Paintings", "Prints", "Photographs", "Sculptures", "Drawings", "Posters"})},
        {QStringLiteral("Baby"),
         words({"Baby Clothing", "Feeding", "Strollers", "Nursery Bedding", "Toys for Baby", "Diapering"})},
        {QStringLiteral("Business & Industrial"), words({"Office Supplies", "Packing & Shipping", "Retail Fixtures",
                                                         "Restaurant Equipment", "Test Equipment", "Wholesale Lots"})},
        {QStringLiteral("Coins & Paper Money"),
         words({"Coins: US", "Coins: World", "Paper Money: US", "Paper Money: World", "Bullion", "Exonumia"})},
        {QStringLiteral("Collectibles"), words({"Advertising", "Animation Art", "Bottles & Insulators",
                                                "Decorative Collectibles", "Militaria", "Pinbacks & Buttons"})},
        {QStringLiteral("Crafts"),
         words({"Sewing", "Scrapbooking", "Beads & Jewelry Making", "Yarn", "Fabric", "Art Supplies"})},
        {QStringLiteral("Dolls & Bears"), words({"Bears", "Dolls", "Dollhouse Miniatures", "Paper Dolls"})},
        {QStringLiteral("Music"), words({"CDs", "Records", "Cassettes", "Music Memorabilia"})},
        {QStringLiteral("Musical Instruments"),
         words({"Guitars", "Keyboards & Pianos", "Percussion", "Pro Audio Equipment", "Brass", "Strings"})},
        {QStringLiteral("Pet Supplies"),
         words({"Dog Supplies", "Cat Supplies", "Fish & Aquariums", "Bird Supplies", "Small Animal Supplies"})},
        {QStringLiteral("Pottery & Glass"), words({"Glass", "Pottery & China", "Porcelain", "Stoneware"})},
        {QStringLiteral("Sports Mem, Cards & Fan Shop"),
         words({"Trading Cards", "Autographs", "Fan Apparel", "Game Used Memorabilia"})},
        {QStringLiteral("Stamps"), words({"United States", "Great Britain", "Europe", "Asia", "Topical Stamps"})},
        {QStringLiteral("Tickets & Experiences"),
         words({"Concert Tickets", "Sports Tickets", "Theater Tickets", "Experiences"})},
        {QStringLiteral("Everything Else"),
         words({"Adult Only", "Education & Learning", "Funeral & Cemetery", "Information Products", "Weird Stuff"})},
    };
    return departments;
}

// Some entries say much the same, which weighs an even pick: NEW, New in Box and Brand New are
// three of the 13, while Used is one.
const QStringList& conditions()
{
    static const QStringList list = words({"NEW", "New in Box", "Brand New", "NWT", "Sealed", "Used", "Refurbished",
                                           "Mixed Condition", "Untested", "For Parts", "Customer Returns", "Overstock",
                                           "Closeout"});
    return list;
}

// Sales phrases that name no product, brand or number of units, so they fit titles of different
// families. They are words only: Free Shipping or Retail $500+ sets no shipping cost or price
// here.
const QStringList& titleExtras()
{
    static const QStringList list = words({"Free Shipping", "Fast Ship", "Assorted Colors", "Mixed Sizes", "Resale",
                                           "Flea Market", "Bulk", "No Reserve", "L@@K", "Great Value", "Retail $500+",
                                           "Ready to Sell", "Mixed Styles", "Free P&P"});
    return list;
}

// Twenty sizes in rising order without repeats, none of them zero, so a price may be divided by
// one. Half are 50 or less, yet the few large ones pull the average of an even pick up to about
// 150.
const QList<int>& lotSizes()
{
    static const QList<int> list = {5,  10, 12,  20,  24,  25,  30,  36,  40,  50,
                                    60, 75, 100, 120, 150, 200, 250, 300, 500, 1000};
    return list;
}

// These 30 words and the 25 in categoryNouns make 750 different pairs, such as Vintage Parts. That
// is far fewer than the 20000 categories SimulatedMarketplace asks for by default, so a pair alone
// cannot be relied on to name one category.
const QStringList& categoryAdjectives()
{
    static const QStringList list = words({"Vintage",     "Modern",    "Classic",         "Mini",      "Pro",
                                           "Deluxe",      "Standard",  "Premium",         "Compact",   "Professional",
                                           "Antique",     "Handmade",  "Limited Edition", "Collector", "Original",
                                           "Replacement", "Universal", "Custom",          "Travel",    "Outdoor",
                                           "Kids'",       "Men's",     "Women's",         "Unisex",    "Imported",
                                           "Designer",    "Budget",    "Heavy Duty",      "Wireless",  "Retro"});
    return list;
}

// Each is a plural, so it reads as a category name by itself or after an adjective: Cables, Heavy
// Duty Cables.
const QStringList& categoryNouns()
{
    static const QStringList list = words(
        {"Accessories", "Parts",  "Sets",     "Singles", "Lots",   "Kits",        "Bundles",    "Supplies",   "Tools",
         "Displays",    "Cases",  "Cables",   "Covers",  "Stands", "Refills",     "Samples",    "Prototypes", "Boxes",
         "Frames",      "Mounts", "Adapters", "Manuals", "Spares", "Collections", "Assortments"});
    return list;
}

} // namespace quorvel::service
