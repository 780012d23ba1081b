/*
 * Declares the icon set and the element that draws one icon. A caller picks an `IconName`, or a
 * path of its own, chains setters on the temporary `Icon` and hands it over as a child; theme
 * values are looked up only at render, so an icon can be built without access to the app. The
 * enum's numeric values double as indices into the file name table in the source file, which ties
 * the enum, the table and `kIconCount` together.
 */
#pragma once
// Line icons: the library's 307 embedded icons by name, or an icon of the app's own by asset
// path (checked once per path; a missing one shows as image-off in the danger colour).
//
//   Icon(IconName::ChevronRight).size(2).color(palette.fg_muted)     Icon::from_path("icons/app.svg")

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "components/src/component.h"
#include "libs/ulvo-gui/color.h"

namespace ulvo_components::primitives::icon {

// The embedded icons in alphabetical order of their files; `None` (307) stands for no icon
// where a record's icon is optional.
enum class IconName : std::uint16_t {
  // Counting starts at 0 and runs without gaps because the values index the name table. A new icon
  // goes at the same position here and in `kIconNames`, and `kIconCount` grows by one; a mismatch
  // in position shifts the file of every icon after it.
  AArrowDown = 0,
  AArrowUp,
  Accessibility,
  Activity,
  AlarmClock,
  AlignCenter,
  AlignCenterHorizontal,
  AlignCenterVertical,
  AlignEndHorizontal,
  AlignEndVertical,
  AlignHorizontalDistributeCenter,
  AlignJustify,
  AlignLeft,
  AlignRight,
  AlignStartHorizontal,
  AlignStartVertical,
  AlignVerticalDistributeCenter,
  AppWindow,
  Archive,
  ArrowDownLeft,
  ArrowDownUp,
  ArrowDownToDot,
  ArrowDownToLine,
  ArrowDownWideNarrow,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUpFromDot,
  ArrowUpNarrowWide,
  ArrowUpRight,
  ArrowUp,
  AtSign,
  AudioLines,
  Ban,
  Battery,
  Bell,
  Bold,
  BookOpen,
  Bookmark,
  Bot,
  Box,
  Braces,
  Brush,
  Bug,
  CalendarDays,
  CalendarRange,
  Calendar,
  Camera,
  Captions,
  CaptionsOff,
  CaseSensitive,
  ChartArea,
  ChartBar,
  ChartCandlestick,
  ChartColumn,
  ChartLine,
  ChartPie,
  CheckCheck,
  ChartGantt,
  Check,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  ChevronUp,
  ChevronsLeft,
  ChevronsLeftRight,
  ChevronsRight,
  ChevronsUpDown,
  CircleAlert,
  CircleCheck,
  CircleDashed,
  CircleDot,
  CircleDotDashed,
  CircleHelp,
  CirclePause,
  CircleStop,
  CircleX,
  Circle,
  ClipboardCheck,
  Clipboard,
  Clock,
  CloudAlert,
  CloudCheck,
  CloudOff,
  Cloud,
  CloudUpload,
  Code,
  Columns2,
  Columns3,
  Command,
  Compass,
  Contrast,
  Copy,
  CornerDownRight,
  Cpu,
  CreditCard,
  Crop,
  Crosshair,
  Database,
  Delete,
  Dices,
  DollarSign,
  Dot,
  Download,
  EllipsisVertical,
  Ellipsis,
  Eraser,
  ExternalLink,
  EyeOff,
  Eye,
  FileArchive,
  FileAudio,
  FileCode,
  FileCog,
  FileImage,
  FileJson,
  FilePlus,
  FileSpreadsheet,
  FileTerminal,
  FileText,
  File,
  FileType,
  FileVideoCamera,
  Filter,
  Fingerprint,
  Flag,
  FolderOpen,
  FolderPlus,
  Folder,
  Forward,
  Frame,
  Frown,
  Fullscreen,
  Gauge,
  GitBranch,
  GitCommitHorizontal,
  GitMerge,
  GitPullRequest,
  GitPullRequestClosed,
  GitPullRequestDraft,
  Globe,
  GripHorizontal,
  GripVertical,
  Hand,
  HardDrive,
  Hash,
  Heading,
  Heading1,
  Heading2,
  Heading3,
  Headphones,
  Heart,
  Hexagon,
  History,
  Hourglass,
  House,
  Image,
  ImageOff,
  Inbox,
  Info,
  Italic,
  Kanban,
  Key,
  Keyboard,
  Languages,
  Laugh,
  Layers,
  LayoutDashboard,
  LayoutGrid,
  Library,
  Lightbulb,
  Link,
  ListChecks,
  ListOrdered,
  ListTodo,
  List,
  LoaderCircle,
  LockOpen,
  Lock,
  LogIn,
  LogOut,
  Mail,
  MapPin,
  Map,
  Maximize2,
  Meh,
  MemoryStick,
  Menu,
  Merge,
  MessageSquare,
  MessageSquareDiff,
  MessageSquareWarning,
  MicOff,
  Mic,
  Minimize2,
  Minus,
  Monitor,
  Moon,
  MousePointer2,
  Move,
  MoveUpRight,
  Music,
  Network,
  NotebookPen,
  OctagonAlert,
  Package,
  Palette,
  PanelBottom,
  PanelLeft,
  PanelRight,
  Paperclip,
  Pause,
  PenLine,
  PenTool,
  Pencil,
  PhoneOff,
  Phone,
  PictureInPicture2,
  Pipette,
  PinOff,
  Pin,
  Play,
  Plus,
  Power,
  Printer,
  Puzzle,
  Quote,
  Redo2,
  RedoDot,
  RefreshCw,
  Regex,
  Repeat,
  Repeat1,
  Reply,
  ReplyAll,
  Rocket,
  RotateCcw,
  RotateCw,
  Rows2,
  Save,
  Scissors,
  ScreenShare,
  ScreenShareOff,
  Search,
  SearchX,
  Send,
  Server,
  Settings,
  Shapes,
  Share2,
  Shield,
  Shuffle,
  SkipBack,
  SkipForward,
  Slash,
  SlidersHorizontal,
  Smartphone,
  Smile,
  SmilePlus,
  Sparkles,
  Spline,
  SquareCheck,
  Square,
  SquareFunction,
  SquarePen,
  SquareRoundCorner,
  Star,
  StepForward,
  StickyNote,
  Strikethrough,
  Sun,
  Table,
  Tag,
  Target,
  Terminal,
  ThumbsDown,
  ThumbsUp,
  Timer,
  Trash2,
  TrendingDown,
  TrendingUp,
  TriangleAlert,
  Type,
  Underline,
  Undo2,
  Upload,
  User,
  UserPlus,
  Users,
  Variable,
  VideoOff,
  Video,
  Volume,
  Volume1,
  Volume2,
  VolumeX,
  Wallet,
  WandSparkles,
  WholeWord,
  WifiOff,
  Wifi,
  Workflow,
  Wrench,
  X,
  Zap,
  ZoomIn,
  ZoomOut,
  // Must stay last: it takes the value after `ZoomOut` (306), which is 307 and so equal to
  // `kIconCount`. The lookups rely on that to treat it as out of range.
  None
};

// Sizes the name and path tables and bounds the lookups, so it must equal the number of real
// icons, `None` excluded.
inline constexpr std::size_t kIconCount = 307;

// "chevron-right" for ChevronRight; "" for None.
std::string_view icon_file_name(IconName name);
// "icons/chevron-right.svg"; "" for None.
std::string_view icon_path(IconName name);

// A builder passed by value. The setters are `&&`-qualified and return the moved icon, so they
// chain on a temporary; a named icon needs `std::move(icon).color(...)` and its result assigned
// back.
class Icon : public component::Component<Icon> {
 public:
  explicit Icon(IconName name);
  // An icon of the app's own assets.
  static Icon from_path(std::string path);

  // Default: the palette's `fg`.
  Icon color(ulvo_gui::Hsla color) && {
    color_ = color;
    return std::move(*this);
  }
  // Size index 0 to 5: 12, 14, 16, 20, 24 or 32 px at text scale 1 (default 1).
  Icon size(std::uint8_t size) && {
    size_ = size;
    return std::move(*this);
  }
  // Radians, clockwise.
  Icon rotation(float radians) && {
    // Even 0 counts as set, so `render` then applies a transform with no visible turn.
    rotation_ = radians;
    return std::move(*this);
  }
  // Scales the drawn glyph only. The box keeps the side chosen by `size`, so the surrounding
  // layout does not move when the scale changes.
  Icon scale(float scale) && {
    scale_ = scale;
    return std::move(*this);
  }
  // The colour it takes while the hover group `group` is hovered.
  Icon group_hover(std::string group, ulvo_gui::Hsla color) && {
    // One group is held at a time, so a second call replaces the first. The colour is ignored when
    // an app icon is missing and image-off is drawn.
    group_hover_ = std::pair(std::move(group), color);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  // Private, so the `embedded` flag is decided only by the two public ways to make an icon: true
  // from an `IconName`, false from `from_path`.
  Icon(std::string path, bool embedded) : path_(std::move(path)), embedded_(embedded) {}

  std::optional<float> rotation_;
  std::string path_;
  std::optional<std::pair<std::string, ulvo_gui::Hsla>> group_hover_;
  // Empty until `color` is called. The theme's `fg` is filled in at render and not stored, so an
  // uncoloured icon follows a theme change.
  std::optional<ulvo_gui::Hsla> color_;
  float scale_ = 1.0f;
  // True skips the asset source check in `render`.
  bool embedded_ = false;
  // An index into the size steps, not pixels; the default 1 is the 14 px step.
  std::uint8_t size_ = 1;
};

}  // namespace ulvo_components::primitives::icon
