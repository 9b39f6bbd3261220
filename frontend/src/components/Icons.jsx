// The notebook interface's line icons: drawn on a 24 by 24 grid with a 1.5
// stroke, round caps and joins, in the current text colour. Icons are
// decoration beside a visible or screen-reader label, so they are hidden from
// assistive technology and never take focus.
import { clsx } from "clsx";

// A tab stop passed by a caller is dropped: icons never take focus.
export function Icon({ size = 18, className, children, tabIndex: _tabIndex, ...rest }) {
  return (
    <svg
      {...rest}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      className={clsx("icon", className)}
    >
      {children}
    </svg>
  );
}

// The drawings, by name.
export const drawings = {
  arrowLeft: <path d="M19 12H5M11 6l-6 6 6 6" />,
  arrowRight: <path d="M5 12h14M13 6l6 6-6 6" />,
  arrowUp: <path d="M12 19V5M6 11l6-6 6 6" />,
  arrowDown: <path d="M12 5v14M6 13l6 6 6-6" />,
  chevronLeft: <path d="M15 5l-7 7 7 7" />,
  chevronRight: <path d="M9 5l7 7-7 7" />,
  chevronDown: <path d="M5 9l7 7 7-7" />,
  check: <path d="M4.5 12.5l5 5 10-11" />,
  close: <path d="M6 6l12 12M18 6L6 18" />,
  plus: <path d="M12 5v14M5 12h14" />,
  minus: <path d="M5 12h14" />,
  search: (
    <>
      <circle cx="10.5" cy="10.5" r="6" />
      <path d="M15 15l5 5" />
    </>
  ),
  sliders: (
    <>
      <path d="M4 7h9M17 7h3M4 17h3M11 17h9" />
      <circle cx="15" cy="7" r="2" />
      <circle cx="9" cy="17" r="2" />
    </>
  ),
  sun: (
    <>
      <circle cx="12" cy="12" r="4" />
      <path d="M12 3v2M12 19v2M3 12h2M19 12h2M5.6 5.6l1.4 1.4M17 17l1.4 1.4M5.6 18.4L7 17M17 7l1.4-1.4" />
    </>
  ),
  moon: <path d="M19.5 14.5A8 8 0 0 1 9.5 4.5a8 8 0 1 0 10 10z" />,
  camera: (
    <>
      <path d="M3.5 8.5A1.5 1.5 0 0 1 5 7h2.5l1.5-2.5h6L16.5 7H19a1.5 1.5 0 0 1 1.5 1.5v9A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z" />
      <circle cx="12" cy="13" r="3.5" />
    </>
  ),
  image: (
    <>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2" />
      <circle cx="9" cy="10" r="1.5" />
      <path d="M4 17l5-5 4 4 2.5-2.5L20 18" />
    </>
  ),
  upload: <path d="M12 15V4M7 9l5-5 5 5M4.5 15v3a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2v-3" />,
  download: <path d="M12 4v11M7 10l5 5 5-5M4.5 15v3a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2v-3" />,
  externalLink: <path d="M14 4h6v6M20 4l-9 9M18 14v4a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h4" />,
  trash: <path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 12.5h9l1-12.5M10 11v5M14 11v5" />,
  pencil: <path d="M15.5 4.5l4 4L9 19l-5 1 1-5zM13.5 6.5l4 4" />,
  copy: (
    <>
      <rect x="8.5" y="8.5" width="11" height="11" rx="2" />
      <path d="M15.5 8.5V6.5a2 2 0 0 0-2-2h-7a2 2 0 0 0-2 2v7a2 2 0 0 0 2 2h2" />
    </>
  ),
  book: <path d="M12 6.5C10 5 7 4.5 4 5v13c3-.5 6 0 8 1.5 2-1.5 5-2 8-1.5V5c-3-.5-6 0-8 1.5zM12 6.5v13" />,
  notebook: (
    <>
      <rect x="5.5" y="3.5" width="14" height="17" rx="2" />
      <path d="M9 3.5v17M3.5 8h3.5M3.5 12h3.5M3.5 16h3.5M12 8h4.5" />
    </>
  ),
  page: <path d="M6 3.5h8l4.5 4.5v12.5H6zM14 3.5V8h4.5M9 13h6M9 16.5h6" />,
  folder: <path d="M3.5 7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z" />,
  undo: <path d="M9 14L4.5 9.5 9 5M4.5 9.5H15a4.5 4.5 0 0 1 0 9h-3" />,
  redo: <path d="M15 14l4.5-4.5L15 5M19.5 9.5H9a4.5 4.5 0 0 0 0 9h3" />,
  refresh: <path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3M19.5 4.5v4.5H15" />,
  play: <path d="M7.5 5v14l11-7z" />,
  pause: <path d="M8.5 5.5v13M15.5 5.5v13" />,
  eye: (
    <>
      <path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" />
      <circle cx="12" cy="12" r="3" />
    </>
  ),
  lock: (
    <>
      <rect x="5" y="10.5" width="14" height="10" rx="2" />
      <path d="M8.5 10.5V7.5a3.5 3.5 0 0 1 7 0v3" />
    </>
  ),
  sparkle: <path d="M12 3.5l1.8 5.2 5.2 1.8-5.2 1.8L12 17.5l-1.8-5.2L5 10.5l5.2-1.8zM18.5 16.5l.7 1.8 1.8.7-1.8.7-.7 1.8-.7-1.8-1.8-.7 1.8-.7z" />,
  graph: <path d="M4 4v16h16M7 15.5c2-5 4-7.5 6-4.5s4 1 6-5" />,
  grid: <path d="M4 4h16v16H4zM4 9.3h16M4 14.7h16M9.3 4v16M14.7 4v16" />,
  list: (
    <>
      <path d="M9 6.5h11M9 12h11M9 17.5h11" />
      <path d="M4.5 6.5h.01M4.5 12h.01M4.5 17.5h.01" strokeWidth={2.5} />
    </>
  ),
  dice: (
    <>
      <rect x="4" y="4" width="16" height="16" rx="3" />
      <path d="M8.5 8.5h.01M15.5 8.5h.01M12 12h.01M8.5 15.5h.01M15.5 15.5h.01" strokeWidth={2.5} />
    </>
  ),
  sigma: <path d="M17.5 5h-11l6 7-6 7h11" />,
  fx: <path d="M10.5 4.5c-2 0-2.5 1.5-2.8 3.5L6.3 17c-.3 2-1 3-2.8 3M4.5 9.5h6M13 10l6 7M19 10l-6 7" />,
  lightbulb: <path d="M9 18h6M10 21h4M12 3.5a6 6 0 0 0-3.5 10.9c.6.5 1 1.2 1 2V17h5v-.6c0-.8.4-1.5 1-2A6 6 0 0 0 12 3.5z" />,
  help: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .9-1 1.6v.6M12 16.8h.01" />
    </>
  ),
  info: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 11v5.5M12 7.7h.01" />
    </>
  ),
  warning: <path d="M12 4L2.8 19.5h18.4zM12 10v4.5M12 17.2h.01" />,
  more: <path d="M5.5 12h.01M12 12h.01M18.5 12h.01" strokeWidth={2.5} />,
  menu: <path d="M4 7h16M4 12h16M4 17h16" />,
};

function named(name) {
  const Drawn = (props) => <Icon {...props}>{drawings[name]}</Icon>;
  Drawn.displayName = `${name[0].toUpperCase()}${name.slice(1)}Icon`;
  return Drawn;
}

export const ArrowLeftIcon = named("arrowLeft");
export const ArrowRightIcon = named("arrowRight");
export const ArrowUpIcon = named("arrowUp");
export const ArrowDownIcon = named("arrowDown");
export const ChevronLeftIcon = named("chevronLeft");
export const ChevronRightIcon = named("chevronRight");
export const ChevronDownIcon = named("chevronDown");
export const CheckIcon = named("check");
export const CloseIcon = named("close");
export const PlusIcon = named("plus");
export const MinusIcon = named("minus");
export const SearchIcon = named("search");
export const SlidersIcon = named("sliders");
export const SunIcon = named("sun");
export const MoonIcon = named("moon");
export const CameraIcon = named("camera");
export const ImageIcon = named("image");
export const UploadIcon = named("upload");
export const DownloadIcon = named("download");
export const ExternalLinkIcon = named("externalLink");
export const TrashIcon = named("trash");
export const PencilIcon = named("pencil");
export const CopyIcon = named("copy");
export const BookIcon = named("book");
export const NotebookIcon = named("notebook");
export const PageIcon = named("page");
export const FolderIcon = named("folder");
export const UndoIcon = named("undo");
export const RedoIcon = named("redo");
export const RefreshIcon = named("refresh");
export const PlayIcon = named("play");
export const PauseIcon = named("pause");
export const EyeIcon = named("eye");
export const LockIcon = named("lock");
export const SparkleIcon = named("sparkle");
export const GraphIcon = named("graph");
export const GridIcon = named("grid");
export const ListIcon = named("list");
export const DiceIcon = named("dice");
export const SigmaIcon = named("sigma");
export const FxIcon = named("fx");
export const LightbulbIcon = named("lightbulb");
export const HelpIcon = named("help");
export const InfoIcon = named("info");
export const WarningIcon = named("warning");
export const MoreIcon = named("more");
export const MenuIcon = named("menu");
