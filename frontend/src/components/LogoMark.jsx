// The application's mark in a 40 by 40 box.
export function LogoMark({ size = 30, color = "currentColor", ...props }) {
  return (
    <svg width={size} height={size} viewBox="0 0 40 40" aria-hidden="true" focusable="false" {...props}>
      <g fill="none" stroke={color} strokeLinecap="round">
        <path d="M11 27c3-9 7-15 12-15s6 5 2 10-9 6-12 5" strokeWidth="2.3" />
        <path d="M9 31l22-20" strokeWidth="1.4" />
      </g>
      <circle cx="28" cy="27" r="3.2" fill={color} />
    </svg>
  );
}
